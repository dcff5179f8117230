// HID game controllers: virtual devices replaying real gamepad descriptors are described, their reports
// reach the input manager's axes and buttons, and they come and go.
#include "input/HidControllers.h"
#include "input/InputDeviceTestWorld.h"
#include "support/HidTestDescriptors.h"
#include "system/FakeControllerLibrary.h"

#include <cmath>
#include <string>
#include <vector>

namespace vireo {

namespace {

// A joystick with one 16-bit axis of the given logical range (X), 2 buttons and no report ids.
std::vector<uint8_t> hidTestSixteenBitStick(std::vector<uint8_t> logicalRange) {
    // The caller's logical range items go between these two blocks, so they are in force before
    // the axis item in the second block is read. A report of this stick is three bytes: the axis,
    // low byte first, then one byte for the buttons.
    static const uint8_t head[] = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01};
    static const uint8_t rest[] = {0x75, 0x10, 0x95, 0x01, 0x09, 0x30, 0x81, 0x02, 0x05, 0x09, 0x19,
                                   0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02,
                                   0x81, 0x02, 0x75, 0x06, 0x95, 0x01, 0x81, 0x01, 0xC0};
    // Appended byte by byte: gcc's range-insert inlining gives a false array-bounds warning here.
    std::vector<uint8_t> d;
    d.reserve(sizeof(head) + logicalRange.size() + sizeof(rest));
    for (uint8_t b : head)
        d.push_back(b);
    for (uint8_t b : logicalRange)
        d.push_back(b);
    for (uint8_t b : rest)
        d.push_back(b);
    return d;
}

} // namespace

// Tests plug a virtual device, send it raw reports, run an iteration and then look at the input
// manager or at the device records. Whether plug comes before or after startDevices decides how
// the controller is found: by the first enumeration or by a later notification.
class HidControllersTest : public InputDeviceTestWorld {
protected:
    // A failed ASSERT inside a helper ends only the helper and the calling test runs on, which is
    // why several tests assert the number of devices themselves. The last two values are the same
    // for every device plugged here, so path, product name and descriptor are what tell devices
    // apart.
    void plug(const char16_t* path, const uint8_t* descriptor, size_t size, const char16_t* product) {
        host::VirtualHidDevice device{path, product, descriptor, static_cast<uint32_t>(size), 0x1234, 0x0001};
        ASSERT_TRUE(host::plugVirtualHidDevice(device));
    }
    // The report is taken by value so that a test can pass a braced byte list. It holds the bytes
    // as the device sends them: a descriptor without report ids gets no id byte in front, one with
    // ids has its id as the first byte.
    void send(const char16_t* path, std::vector<uint8_t> report) {
        ASSERT_TRUE(host::sendVirtualHidReport(path, report.data(), static_cast<uint32_t>(report.size())));
    }
    // One main-loop iteration's input: notifications, the update, then the input manager's frame.
    void iterate() {
        // The devices are updated before the frame begins, so what a report changed is already
        // visible to the checks that follow iterate.
        updateInputDevices(false);
        beginFrame();
    }
    // Row 0 combines all joysticks, so the controller with joystickNumber 0 is read as joystick 1
    // here and in padKey. Axis and button indices start at 0 in both.
    float axis(int32_t joystick, int32_t index) { return input->getJoystickAxisValue(joystick, index); }
    KeyCode padKey(int32_t joystick, int32_t button) { return joystickButtonKeyCode(joystick, button); }

    static constexpr const char16_t* kGenericPath = u"virtual-hid/generic-pad";
    static constexpr const char16_t* kConsolePath = u"virtual-hid/console-pad";
};

// The pad is plugged before startDevices, so it is found by enumeration and no notification is
// involved.
TEST_F(HidControllersTest, AnEnumeratedGamepadsReportsReachTheAxesAndButtons) {
    plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Generic USB Joystick");
    startDevices();
    ASSERT_EQ(devices().devices.size(), 1u);
    HidDevice& pad = *devices().devices[0];
    EXPECT_EQ(pad.joystickNumber, 0);
    EXPECT_EQ(std::string(pad.productName.c_str()), "Generic USB Joystick");
    EXPECT_EQ(pad.reportBuffer.size(), 9u) << "the report id byte and the 8 report bytes";
    // The four X values take axes 0..3 in descriptor order, Y axis 4, the hat axes 5 and 6.
    send(kGenericPath, {0xFF, 0x00, 0x80, 0xFF, 0x00, 0x12, 0x80, 0x00});
    // In the sixth byte, 0x12, the low four bits are the hat (2) and the high four are buttons 0
    // to 3 (1, so button 0). The seventh byte holds buttons 4 to 11, so 0x80 is button 11.
    iterate();
    EXPECT_EQ(axis(1, 0), 1.0f);
    EXPECT_EQ(axis(1, 1), -1.0f);
    // An 8-bit axis has no exact middle: 0x80 gives (2 * 128 - 255) / 255, about 0.004, hence the
    // tolerance.
    EXPECT_NEAR(axis(1, 2), 0.0f, 0.01f);
    EXPECT_EQ(axis(1, 3), 1.0f);
    EXPECT_EQ(axis(1, 4), -1.0f);
    EXPECT_EQ(axis(1, 5), 1.0f) << "hat position 2 points right";
    EXPECT_EQ(axis(1, 6), 0.0f);
    EXPECT_TRUE(input->isKeyHeld(padKey(1, 0)));
    EXPECT_TRUE(input->isKeyHeld(padKey(1, 11)));
    EXPECT_TRUE(input->isKeyHeld(padKey(0, 0))) << "the same button of any joystick";
    EXPECT_FALSE(input->isKeyHeld(padKey(1, 1)));
    EXPECT_EQ(axis(0, 0), 1.0f) << "the combined row takes the largest magnitude";
    endFrame();
    // 0x0F clears the four button bits and leaves the hat at 15, outside its positions 0 to 7. The
    // zero after it lets go of button 11.
    send(kGenericPath, {0x80, 0x80, 0x80, 0x80, 0x80, 0x0F, 0x00, 0x00});
    iterate();
    EXPECT_FALSE(input->isKeyHeld(padKey(1, 0)));
    EXPECT_TRUE(input->wasKeyReleased(padKey(1, 11)));
    EXPECT_EQ(axis(1, 5), 0.0f) << "the null state centres the hat";
}

// pollDevices is called directly, without the rest of the update, so the events can be examined in
// the joystick state before anything passes them on.
TEST_F(HidControllersTest, ButtonChangesBecomeEventsInButtonOrderAndHeldButtonsGiveNone) {
    plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Pad");
    startDevices();
    JoystickState& state = *devices().joysticks.at(0);
    send(kGenericPath, {0, 0, 0, 0, 0, 0x5F, 0x00, 0x00}); // buttons 0 and 2
    ASSERT_TRUE(devices().pollDevices());
    ASSERT_EQ(state.buttonEvents.size(), 2u);
    EXPECT_EQ(state.buttonEvents[0].button, 0);
    EXPECT_EQ(state.buttonEvents[1].button, 2);
    EXPECT_TRUE(state.buttonEvents[1].on);
    // Emptied by hand so that the next count covers the second report alone.
    state.clearEvents(false);
    send(kGenericPath, {0, 0, 0, 0, 0, 0x1F, 0x00, 0x00}); // button 0 held, 2 released
    ASSERT_TRUE(devices().pollDevices());
    // From 0x5F to 0x1F only bit 6 changes. Bit 4, button 0, is set in both reports and so adds no
    // event.
    ASSERT_EQ(state.buttonEvents.size(), 1u);
    EXPECT_EQ(state.buttonEvents[0].button, 2);
    EXPECT_FALSE(state.buttonEvents[0].on);
}

TEST_F(HidControllersTest, HatPositionsGoRoundClockwiseFromUp) {
    plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Pad");
    startDevices();
    // Each pair is the expected value of axes 5 and 6, with right and up positive. Diagonals give
    // the full 1 on both axes and are not scaled to unit length: position 3, for example, is right
    // and down, {1, -1}.
    const float expected[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (uint8_t position = 0; position < 8; ++position) {
        // The position fills the low four bits of its byte, so the button bits above it stay clear
        // for all eight values.
        send(kGenericPath, {0x80, 0x80, 0x80, 0x80, 0x80, position, 0x00, 0x00});
        iterate();
        EXPECT_EQ(axis(1, 5), expected[position][0]) << int(position);
        EXPECT_EQ(axis(1, 6), expected[position][1]) << int(position);
        endFrame();
    }
}

// This pad numbers its reports, so each one starts with its id, and the 64 bytes of the buffer
// include that byte. The sticks must land on axes fixed by their usage: Rz comes fourth in the
// report yet belongs to axis 5, after Rx and Ry.
TEST_F(HidControllersTest, AReportIdGamepadMapsItsSticksByUsageAndDropsOtherReports) {
    plug(kConsolePath, kHidTestConsolePad, sizeof(kHidTestConsolePad), u"Console Pad");
    startDevices();
    ASSERT_EQ(devices().devices.size(), 1u);
    EXPECT_EQ(devices().devices[0]->reportBuffer.size(), 64u);
    std::vector<uint8_t> report(64, 0);
    report[0] = 1;
    report[1] = 0xFF; // X  -> axis 0
    report[2] = 0x00; // Y  -> axis 1
    report[3] = 0xFF; // Z  -> axis 2
    report[4] = 0x00; // Rz -> axis 5
    report[5] = 0x28; // hat 8 (none), button 2 (bit 5)
    report[8] = 0xFF; // Rx -> axis 3
    report[9] = 0x00; // Ry -> axis 4
    send(kConsolePath, report);
    iterate();
    EXPECT_EQ(axis(1, 0), 1.0f);
    EXPECT_EQ(axis(1, 1), -1.0f);
    EXPECT_EQ(axis(1, 2), 1.0f);
    EXPECT_EQ(axis(1, 3), 1.0f);
    EXPECT_EQ(axis(1, 4), -1.0f);
    EXPECT_EQ(axis(1, 5), -1.0f);
    // Bit 5 is the pad's second button, which has index 1 when counting from 0.
    EXPECT_TRUE(input->isKeyHeld(padKey(1, 1)));
    endFrame();
    // Created only now, so the error count below covers just the three odd reports that follow.
    HostTestCapture capture;
    send(kConsolePath, {5, 0xFF, 0xFF});                // an output report's id: passed over
    send(kConsolePath, {1, 0x00, 0x00, 0x00});          // cut short: dropped
    // Every byte is 1, so the first one is also a valid report id and the report is accepted once
    // cut to 64 bytes.
    send(kConsolePath, std::vector<uint8_t>(70, 0x01)); // longer than its report: cut to it
    iterate();
    EXPECT_EQ(capture.errors(), 0) << capture.allReports();
    // An X of 1 gives -253 / 255, about -0.992. That differs both from the 1.0 of the first report
    // and from the -1.0 that the X byte 0 of the short report would have given.
    EXPECT_EQ(axis(1, 0), (2.0f * 1 - 255) / 255) << "only the last, whole report counted";
}

// The expected values follow (2 * (raw - min) - (max - min)) / (max - min). For -32768..32767 at
// rest this is (65536 - 65535) / 65535, so zero in a range with an even number of steps lands just
// beside 0 and not on it.
TEST_F(HidControllersTest, AxesAreNormalisedAgainstTheirLogicalRange) {
    struct Case {
        const char* name;
        std::vector<uint8_t> range;
        uint16_t raw;
        float expected;
    };
    // HID item data is signed, so a maximum of 65535 written in two bytes reads as -1, below the
    // minimum of 0. Such a range must still put raw 0xFFFF at 1.0. In the signed cases the raw
    // value itself has to be sign-extended: 0xFFFF is -1 there, one step below rest.
    const Case cases[] = {
        {"0..65535 at its maximum", {0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00}, 0xFFFF, 1.0f},
        {"0..65535 at 0", {0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00}, 0, -1.0f},
        {"0..65535 at its middle", {0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00}, 0x8000, 1.0f / 65535},
        {"a maximum of 65535 written in two bytes", {0x15, 0x00, 0x26, 0xFF, 0xFF}, 0xFFFF, 1.0f},
        {"a signed range at its minimum", {0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F}, 0x8000, -1.0f},
        {"a signed range at rest", {0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F}, 0x0000, 1.0f / 65535},
        {"a signed range at its maximum", {0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F}, 0x7FFF, 1.0f},
        {"a signed range just below rest", {0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F}, 0xFFFF, -1.0f / 65535},
    };
    for (const Case& c : cases) {
        // The vector lives to the end of the loop body, past the removal of the virtual device, so
        // the pointer handed to plug is valid for as long as the device is plugged.
        std::vector<uint8_t> descriptor = hidTestSixteenBitStick(c.range);
        plug(u"virtual-hid/stick", descriptor.data(), descriptor.size(), u"Stick");
        startDevices();
        ASSERT_EQ(devices().devices.size(), 1u) << c.name;
        send(u"virtual-hid/stick", {static_cast<uint8_t>(c.raw & 0xFF), static_cast<uint8_t>(c.raw >> 8), 0});
        ASSERT_TRUE(devices().pollDevices());
        // The tolerance is well below 1 / 65535, about 1.5e-5, so the values one step either side
        // of rest cannot pass for 0 or for each other.
        EXPECT_NEAR(devices().joysticks.at(0)->axes[0], c.expected, 1e-6f) << c.name;
        // Both the input devices and the virtual ones are torn down, so that the next case again
        // finds exactly one device, with joystick number 0.
        shutdownInputDevices();
        host::removeAllVirtualHidDevices();
    }
}

// Startup happens with nothing plugged in, so each controller here arrives through a notification
// handled by iterate.
TEST_F(HidControllersTest, UnplugAndReplugKeepTheJoystickNumberAndANewControllerGetsTheNext) {
    startDevices();
    HostTestCapture capture;
    plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Generic USB Joystick");
    iterate();
    ASSERT_EQ(devices().devices.size(), 1u);
    EXPECT_TRUE(capture.logged("Game controller connected: Generic USB Joystick"));
    // Full-scale axes make the later checks telling: 1.0 must survive the unplugging and must be
    // gone after the replug.
    send(kGenericPath, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x00});
    iterate();
    EXPECT_EQ(axis(1, 0), 1.0f);
    endFrame();

    ASSERT_TRUE(host::unplugVirtualHidDevice(kGenericPath));
    iterate();
    EXPECT_EQ(capture.warnings("unplugged"), 1);
    // The record stays in the list, closed, and this keeps the joystick number reserved for the
    // same path.
    EXPECT_FALSE(devices().devices[0]->isOpen());
    EXPECT_EQ(axis(1, 0), 1.0f) << "an unplugged joystick keeps its last values";
    StringVector names;
    listJoystickNames(names);
    ASSERT_EQ(names.size(), 1u);
    // A closed controller is listed with an empty name instead of being left out, so an entry's
    // position goes on matching its joystick number.
    EXPECT_TRUE(names[0].empty());

    plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Generic USB Joystick");
    iterate();
    ASSERT_EQ(devices().devices.size(), 1u) << "the same record is opened again";
    EXPECT_TRUE(devices().devices[0]->isOpen());
    EXPECT_TRUE(capture.logged("Game controller reconnected"));
    EXPECT_EQ(devices().joysticks.at(0)->axes[0], 0.0f) << "with a fresh state";
    endFrame();

    plug(kConsolePath, kHidTestConsolePad, sizeof(kHidTestConsolePad), u"Console Pad");
    iterate();
    ASSERT_EQ(devices().devices.size(), 2u);
    EXPECT_EQ(devices().devices[1]->joystickNumber, 1);
    // The same vector is passed again and ends with two entries, so the call replaces old contents
    // and does not append to them.
    listJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(std::string(names[0].c_str()), "Generic USB Joystick");
    EXPECT_EQ(std::string(names[1].c_str()), "Console Pad");
}

// However the controller goes (the removal notice, a read that finds it gone, or gone and back within one
// iteration), the keys of its buttons that were down are released at the next transfer, for the joystick
// and for the any-joystick buttons alike; plugged in again, its buttons start up.
TEST_F(HidControllersTest, UnpluggingReleasesTheKeysOfTheButtonsItHeld) {
    enum class Going { Notice, FailedRead, BackWithinOneIteration };
    // Each pass goes through the same presses and checks. Only the way the controller disappears
    // differs.
    for (Going going : {Going::Notice, Going::FailedRead, Going::BackWithinOneIteration}) {
        SCOPED_TRACE(static_cast<int>(going));
        plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Pad");
        startDevices();
        send(kGenericPath, {0x80, 0x80, 0x80, 0x80, 0x80, 0x3F, 0x01, 0x00}); // buttons 0, 1 and 4
        iterate();
        ASSERT_TRUE(input->isKeyHeld(padKey(1, 0)));
        ASSERT_TRUE(input->isKeyHeld(padKey(1, 4)));
        ASSERT_TRUE(input->isKeyHeld(padKey(0, 1)));
        endFrame();

        HostTestCapture capture;
        switch (going) {
        case Going::Notice:
            ASSERT_TRUE(host::unplugVirtualHidDevice(kGenericPath));
            iterate();
            break;
        case Going::FailedRead:
            // The device vanishes without a removal notice, so the loss comes to light only when
            // the poll reads from it. That update returns false with the keys still held, and the
            // iterate after it delivers the releases.
            host::removeAllVirtualHidDevices();
            EXPECT_FALSE(devices().update(false)) << "the failing poll postpones the transfer";
            EXPECT_TRUE(input->isKeyHeld(padKey(1, 0)));
            iterate();
            break;
        case Going::BackWithinOneIteration:
            // Both the removal and the arrival are waiting when the single iterate runs. The
            // device ends up open again, yet the old presses must still be released.
            ASSERT_TRUE(host::unplugVirtualHidDevice(kGenericPath));
            plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Pad");
            iterate();
            EXPECT_TRUE(devices().devices[0]->isOpen());
            break;
        }
        // One warning per disappearance, also in the failed-read pass, where two updates run after
        // the device has gone.
        EXPECT_EQ(capture.warnings("unplugged"), 1) << capture.allReports();
        // The releases must appear under joystick 1 and under the any-joystick row 0, which have
        // separate key codes.
        for (int32_t button : {0, 1, 4}) {
            for (int32_t joystick : {1, 0}) {
                EXPECT_FALSE(input->isKeyHeld(padKey(joystick, button))) << joystick << " " << button;
                EXPECT_TRUE(input->wasKeyReleased(padKey(joystick, button))) << joystick << " " << button;
            }
        }
        EXPECT_FALSE(input->wasKeyReleased(padKey(1, 2))) << "a button that was up gives no release";
        endFrame();

        // In the third pass the controller is already back, so only the other two need plugging
        // in.
        if (going != Going::BackWithinOneIteration) {
            plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Pad");
            iterate();
            ASSERT_TRUE(devices().devices[0]->isOpen());
            EXPECT_FALSE(input->isKeyHeld(padKey(1, 0)))
                << "the replugged controller starts with its buttons up";
            endFrame();
        }
        // 0x1F holds button 0 down again and nothing else. A press is seen only if the reopened
        // controller had forgotten that button 0 was down before.
        send(kGenericPath, {0x80, 0x80, 0x80, 0x80, 0x80, 0x1F, 0x00, 0x00});
        iterate();
        EXPECT_TRUE(input->wasKeyPressed(padKey(1, 0))) << "and its presses arrive under the same number";
        EXPECT_FALSE(input->isKeyHeld(padKey(1, 4)));
        endFrame();

        shutdownInputDevices();
        host::removeAllVirtualHidDevices();
        // The input manager outlives the device shutdown, so its keys are cleared as well before
        // the next pass.
        input->resetInputState();
    }
}

TEST_F(HidControllersTest, AControllerUnpluggedDuringAReadPostponesTheTransfer) {
    plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Pad");
    startDevices();
    HostTestCapture capture;
    // The keyboard message serves as a probe: it has nothing to do with the controller, so its
    // delay shows that the failed poll holds back the whole transfer and not just the pad's part.
    post(host::WM_KEYDOWN, 'K', keyBits(0x25, true));
    host::removeAllVirtualHidDevices(); // gone without a notice
    // update is called directly, since iterate does not show its result. False stands for an
    // iteration that transferred nothing, and the waiting key arrives with the next call that
    // returns true.
    EXPECT_FALSE(devices().update(false));
    EXPECT_EQ(capture.warnings("unplugged (Pad)"), 1);
    EXPECT_FALSE(input->isKeyHeld(107)) << "this iteration transferred nothing";
    EXPECT_TRUE(devices().update(false));
    EXPECT_TRUE(input->isKeyHeld(107)) << "the next one did";
}

TEST_F(HidControllersTest, DevicesThatAreNoGameControllersAreOpenedAndDropped) {
    startDevices();
    HostTestCapture capture;
    plug(u"virtual-hid/keyboard", kHidTestKeyboard, sizeof(kHidTestKeyboard), u"Keyboard");
    plug(u"virtual-hid/media", kHidTestConsumer, sizeof(kHidTestConsumer), u"Media Keys");
    const uint8_t broken[] = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x00, 0xC0};
    plug(u"virtual-hid/broken", broken, sizeof(broken), u"Broken Pad");
    iterate();
    EXPECT_TRUE(devices().devices.empty());
    // A number is taken only by a device that is accepted, so rejected ones leave no gaps in the
    // numbering.
    EXPECT_EQ(devices().nextJoystickNumber, 0) << "no number is used up";
    EXPECT_TRUE(capture.logged("Not a game controller: Keyboard"));
    // The two healthy devices are dropped differently: the keyboard is named in the log, the media
    // keys are passed over without their name appearing.
    EXPECT_FALSE(capture.logged("Media Keys"));
    EXPECT_EQ(capture.errors("report id is outside"), 1) << capture.allReports();
}

TEST_F(HidControllersTest, LosingFocusReleasesControllerButtonsAndZeroesTheirAxes) {
    plug(kGenericPath, kHidTestGenericPad, sizeof(kHidTestGenericPad), u"Pad");
    startDevices();
    send(kGenericPath, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00, 0x00});
    iterate();
    ASSERT_TRUE(input->isKeyHeld(padKey(1, 0)));
    // No update or frame follows, so the call itself must clear everything: the keys of both
    // joystick rows, the manager's axis values, the joystick state and the device's own button
    // bits.
    deactivateInputDevices();
    EXPECT_FALSE(input->isKeyHeld(padKey(1, 0)));
    EXPECT_FALSE(input->isKeyHeld(padKey(0, 0)));
    EXPECT_EQ(axis(1, 0), 0.0f);
    EXPECT_EQ(devices().joysticks.at(0)->axes[0], 0.0f);
    EXPECT_FALSE(devices().devices[0]->currentButtons.test(0));
}

// Reports go straight to parseInputReport here, which logs an error for each one it cannot decode.
// In the polling path similar short or foreign reports are dropped without an error.
TEST_F(HidControllersTest, CorruptReportsAreReportedAndChangeNothing) {
    plug(kConsolePath, kHidTestConsolePad, sizeof(kHidTestConsolePad), u"Console Pad");
    startDevices();
    HidDevice& pad = *devices().devices[0];
    std::vector<uint8_t> good(64, 0);
    good[0] = 1;
    good[1] = 0xFF;
    // This sets axis 0 to 1.0. The bad reports that follow carry other values in the same place,
    // so a partly applied one would show up in the last check.
    ASSERT_TRUE(pad.parseInputReport(good.data(), 64));
    HostTestCapture capture;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut short", {1, 0, 0}},
        {"an unknown report id", std::vector<uint8_t>(64, 9)},
        {"an output report", std::vector<uint8_t>(64, 5)},
    };
    for (const Case& c : cases) {
        // An empty vector's data() may or may not be null, so null is passed explicitly to settle
        // which input is tested.
        EXPECT_FALSE(pad.parseInputReport(c.bytes.empty() ? nullptr : c.bytes.data(),
                                          static_cast<uint32_t>(c.bytes.size())))
            << c.name;
    }
    // One error for each entry of the table, so a case added above has to raise this number.
    EXPECT_EQ(capture.errors("could not be decoded"), 4);
    EXPECT_EQ(pad.joystickState->axes[0], 1.0f) << "the last good report stands";
}

TEST_F(HidControllersTest, ControllerLibraryTriggersOverrideAxesEightAndNine) {
    FakeControllerLibrary library;
    if (!library.ready()) {
        GTEST_SKIP() << "no C compiler to build the stand-in controller library";
    }
    library.install();
    // Slot 0 is set up before startDevices, so the library already answers for it when the pad is
    // opened. The 255 and 0 are the values that come back as axes 8 and 9.
    library.set(0, true, 255, 0);
    // IG_ in a device path is how Windows marks a controller that is also reachable through
    // XInput. The descriptor is that of an ordinary stick, so the path is what sets this pad
    // apart.
    const char16_t* path = u"virtual-hid/IG_00/pad";
    std::vector<uint8_t> descriptor = hidTestSixteenBitStick({0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00});
    plug(path, descriptor.data(), descriptor.size(), u"Library Pad");
    startDevices();
    ASSERT_EQ(devices().devices.size(), 1u);
    JoystickState& state = *devices().joysticks.at(0);
    EXPECT_EQ(state.isXInput, 1);
    EXPECT_EQ(state.xinputUserIndex, 0);
    send(path, {0, 0, 0});
    ASSERT_TRUE(devices().pollDevices());
    // Triggers run from 0 to 1, unlike the stick axes: 255 becomes 1.0 and 0 becomes 0.0, not
    // -1.0.
    EXPECT_EQ(state.axes[8], 1.0f);
    EXPECT_EQ(state.axes[9], 0.0f);
    library.set(0, false);
    send(path, {0, 0, 0});
    ASSERT_TRUE(devices().pollDevices());
    EXPECT_EQ(state.axes[8], 0.0f) << "a failed state query reads 0";
}

// One call of classifyHidValueUsage and its outcome. The existing counts say how many sliders and
// hats are already mapped. When mapped is false, kind, index and mappedMax are not checked.
struct HidClassifyCase {
    const char* name;
    uint16_t page;
    uint16_t usage;
    int32_t min;
    int32_t max;
    int existingSliders;
    int existingHats;
    bool mapped;
    uint16_t kind;
    uint16_t index;
    int32_t mappedMax;
};

TEST(HidValueClassification, UsagesMapToAxesSlidersAndHatsWithinTheirLimits) {
    // Usages 0x30 to 0x35 of the desktop page take the axis usage - 0x30, so 0x35 is axis 5.
    // Sliders and hats take the next free index, up to two sliders and four hats. A hat needs
    // eight positions, counted from 0 or from 1, and a maximum above 0xFFFF is cut to it.
    const HidClassifyCase cases[] = {
        {"X", 1, 0x30, 0, 255, 0, 0, true, kHidMappingAxis, 0, 255},
        {"Rz", 1, 0x35, 0, 1023, 0, 0, true, kHidMappingAxis, 5, 1023},
        {"a maximum beyond 16 bits", 1, 0x31, 0, 0x1FFFF, 0, 0, true, kHidMappingAxis, 1, 0xFFFF},
        {"a slider", 1, 0x36, 0, 255, 1, 0, true, kHidMappingSlider, 1, 255},
        {"a third slider", 1, 0x38, 0, 255, 2, 0, false, 0, 0, 0},
        {"a hat", 1, 0x39, 1, 8, 0, 3, true, kHidMappingHat, 3, 8},
        {"a fifth hat", 1, 0x39, 0, 7, 0, 4, false, 0, 0, 0},
        {"a hat of four positions", 1, 0x39, 0, 3, 0, 0, false, 0, 0, 0},
        {"the rudder", 2, 0xBA, 0, 255, 0, 0, true, kHidMappingAxis, 2, 255},
        {"the throttle", 2, 0xBB, 0, 255, 0, 0, true, kHidMappingSlider, 0, 255},
        {"the throttle's usage on the desktop page", 1, 0xBB, 0, 255, 0, 0, false, 0, 0, 0},
        {"X on the simulation page", 2, 0x30, 0, 255, 0, 0, false, 0, 0, 0},
        {"a vendor usage", 0xFF00, 0x30, 0, 255, 0, 0, false, 0, 0, 0},
    };
    for (const HidClassifyCase& c : cases) {
        DynamicArray<HidValueMapping> mappings;
        for (int i = 0; i < c.existingSliders; ++i) {
            // The filler entries carry data index 90 or 91, so they cannot be mistaken for the new
            // mapping, which must carry the 7 passed below.
            mappings.pushBack(HidValueMapping{kHidMappingSlider, static_cast<uint16_t>(i), 90, 0, 1});
        }
        for (int i = 0; i < c.existingHats; ++i) {
            mappings.pushBack(HidValueMapping{kHidMappingHat, static_cast<uint16_t>(i), 91, 0, 7});
        }
        size_t before = mappings.size();
        classifyHidValueUsage(c.page, c.usage, 7, c.min, c.max, mappings);
        // The call adds one entry at the end or leaves the array alone. This is asserted because
        // back() below would otherwise return a filler entry or read an empty array.
        ASSERT_EQ(mappings.size(), before + (c.mapped ? 1 : 0)) << c.name;
        if (c.mapped) {
            const HidValueMapping& m = mappings.back();
            EXPECT_EQ(m.kind, c.kind) << c.name;
            EXPECT_EQ(m.index, c.index) << c.name;
            EXPECT_EQ(m.dataIndex, 7) << c.name;
            EXPECT_EQ(m.logicalMax, c.mappedMax) << c.name;
        }
    }
    EXPECT_TRUE(isGameControllerUsage(2, 0x77));
    EXPECT_FALSE(isGameControllerUsage(1, 6));
    EXPECT_TRUE(isSystemControlUsage(1, 0x80));
    EXPECT_TRUE(isSystemControlUsage(12, 1));
    // For mappings the pair is kind, then index: kind 0 with index 5 sorts before kind 1 with
    // index 0.
    EXPECT_TRUE(lessByUsagePair(HidValueMapping{0, 5, 0, 0, 0}, HidValueMapping{1, 0, 0, 0, 0}));
}

TEST(HidUsages, SystemControlsAreOnlyTheTwoUsagesOfTheirPages) {
    struct UsageCase {
        uint16_t page;
        uint16_t usage;
        bool systemControl;
    };
    // The false cases include 0x80 on pages 2 and 12, which shows that a usage counts only
    // together with its own page.
    for (const UsageCase c :
         {UsageCase{1, 0x80, true}, UsageCase{12, 1, true}, UsageCase{1, 4, false},
          UsageCase{12, 0x80, false}, UsageCase{1, 1, false}, UsageCase{2, 0x80, false}}) {
        EXPECT_EQ(isSystemControlUsage(c.page, c.usage), c.systemControl) << c.page << " " << c.usage;
    }
}

TEST(HidUsages, UsagePairsCompareAsOneUnsignedKeyFirstNumberFirst) {
    struct Pair {
        uint16_t first;
        uint16_t second;
    };
    struct PairCase {
        Pair a;
        Pair b;
        bool less;
    };
    // The key is first * 65536 + second, so {0, 0xFFFF} is one below {1, 0}. The pair around
    // 0x8000 would come out reversed if the key were compared as signed. Equal pairs must give
    // false both ways, as a sort's comparison requires.
    for (const PairCase c : {PairCase{{0, 0xFFFF}, {1, 0}, true}, PairCase{{1, 0}, {0, 0xFFFF}, false},
                             PairCase{{0x7FFF, 9}, {0x8000, 0}, true},
                             PairCase{{0x8000, 1}, {0x8000, 2}, true}, PairCase{{3, 3}, {3, 3}, false}}) {
        EXPECT_EQ(lessByUsagePair(c.a, c.b), c.less) << c.a.first << "," << c.a.second;
    }
}

TEST(HidDevicePaths, TheAlternateRootIsSpelledTheUsualWayAndCaseIsIgnored) {
    WideString a;
    WideString b;
    // The two spellings differ in their root and in letter case, and must still compare equal once
    // both are normalised.
    normalizeDevicePath(u"\\??\\HID#VID_1234", a);
    normalizeDevicePath(u"\\\\?\\hid#vid_1234", b);
    EXPECT_TRUE(sameDevicePath(a, b));
    // Paths without either root must keep their differences: these two are distinct devices that
    // differ only in the last digit.
    normalizeDevicePath(u"/dev/hidraw0", a);
    normalizeDevicePath(u"/dev/hidraw1", b);
    EXPECT_FALSE(sameDevicePath(a, b));
}

} // namespace vireo
