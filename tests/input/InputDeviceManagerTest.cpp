// The input device manager: keyboard transitions, raw mouse motion and wheel steps, the transfer into
// the input manager, focus changes and the start-up functions.
#include "input/InputDeviceTestWorld.h"

#include <utility>
#include <vector>

namespace vireo {

// pendingKeys needs startDevices to have run, because devices() follows the pointer to the
// manager; it lists the waiting transitions without consuming them. rawMouse sends its packet the
// whole way through the message loop and the window procedure.
class InputDeviceManagerTest : public InputDeviceTestWorld {
protected:
    std::vector<std::pair<KeyCode, bool>> pendingKeys() {
        std::vector<std::pair<KeyCode, bool>> out;
        for (const KeyTransition& transition : devices().keyEvents) {
            out.emplace_back(transition.keyCode, transition.held);
        }
        return out;
    }
    void rawMouse(int32_t dx, int32_t dy, uint16_t buttonFlags = 0, int16_t wheel = 0) {
        host::RawMouse packet{};
        packet.lLastX = dx;
        packet.lLastY = dy;
        packet.usButtonFlags = buttonFlags;
        // The wheel is signed but travels in an unsigned field: -360 is sent as 65176, and the
        // receiver has to read it back as signed.
        packet.usButtonData = static_cast<uint16_t>(wheel);
        ASSERT_TRUE(host::postRawMouseInput(packet));
        pump();
    }
};

using InputDeviceKeyList = std::vector<std::pair<KeyCode, bool>>;

TEST_F(InputDeviceManagerTest, KeyMessagesTellTheLeftAndRightModifierKeysApart) {
    startDevices();
    // VK_SHIFT alone does not tell the side; the scan code does, and both shift keys are reported
    // with their state. List order counts in the comparison. No update runs in this test, so the
    // waiting events are cleared by hand between the steps.
    post(host::WM_KEYDOWN, host::VK_SHIFT, keyBits(0x36, true)); // right shift, left shift up
    EXPECT_EQ(pendingKeys(), (InputDeviceKeyList{{kKeyLeftShift, false}, {kKeyRightShift, true}}));
    devices().keyEvents.clear();
    post(host::WM_SYSKEYDOWN, host::VK_MENU, keyBits(0x38, true, true, true)); // right alt
    EXPECT_EQ(pendingKeys(), (InputDeviceKeyList{{kKeyAltGr, true}, {kKeyRightAlt, true}}));
    devices().keyEvents.clear();
    post(host::WM_KEYDOWN, host::VK_CONTROL, keyBits(0x1D, true, false, true)); // left control with alt
    EXPECT_EQ(pendingKeys(), (InputDeviceKeyList{{kKeyAltGr, true}, {kKeyLeftControl, true}}));
    devices().keyEvents.clear();
    post(host::WM_SYSKEYDOWN, host::VK_MENU, keyBits(0x38, true, false, true)); // left alt
    post(host::WM_KEYDOWN, host::VK_RETURN, keyBits(0x1C, true, true));         // keypad enter
    post(host::WM_KEYUP, host::VK_RETURN, keyBits(0x1C, false));                // main enter
    post(host::WM_KEYDOWN, 0x07, keyBits(0, true));                             // no key code
    EXPECT_EQ(pendingKeys(),
              (InputDeviceKeyList{{kKeyLeftAlt, true}, {kKeyKeypadEnter, true}, {kKeyReturn, false}}));
    devices().onKeyMessage(window, host::WM_KEYDOWN, 300, keyBits(0, true));
    EXPECT_EQ(devices().keyEvents.size(), 3u) << "virtual keys of 256 and above give nothing";
}

TEST_F(InputDeviceManagerTest, UpdateMovesKeysMotionAndWheelIntoTheInputManagerAndClears) {
    startDevices();
    post(host::WM_KEYDOWN, 'W', keyBits(0x11, true));
    rawMouse(10, 4);
    rawMouse(2, 0, host::RI_MOUSE_WHEEL, 120);
    rawMouse(0, 0, host::RI_MOUSE_WHEEL, 120);
    // A wheel step is 120, so this packet holds three steps to the negative side, yet it counts as
    // -1 like a single step.
    rawMouse(0, 0, host::RI_MOUSE_HWHEEL, -360);
    EXPECT_EQ(devices().scroll.y, 2.0f) << "each packet adds at most 1";
    EXPECT_EQ(devices().scroll.x, -1.0f);
    EXPECT_FALSE(input->isKeyHeld(119)) << "nothing reaches the input manager before the update";
    ASSERT_TRUE(devices().update(false));
    EXPECT_TRUE(input->isKeyHeld(119));
    EXPECT_EQ(input->mouseDelta.x, 12.0f * kMouseMotionScaleX);
    EXPECT_EQ(input->mouseDelta.y, 4.0f * kMouseMotionScaleY);
    EXPECT_EQ(input->scrollDelta.y, 2.0f);
    EXPECT_TRUE(devices().keyEvents.empty());
    EXPECT_EQ(devices().mouseMotion.x, 0.0f);
    host::RawMouse absolute{};
    absolute.usFlags = host::MOUSE_MOVE_ABSOLUTE;
    absolute.lLastX = 500;
    // The update has just cleared the motion, so a 0 afterwards proves that the absolute packet
    // added nothing. Its 500 is a position, and adding it as a distance would make the pointer
    // jump.
    devices().onRawMouse(absolute);
    EXPECT_EQ(devices().mouseMotion.x, 0.0f) << "absolute motion is not relative motion";
}

TEST_F(InputDeviceManagerTest, RawInputThatCannotBeReadIsReportedAndDropped) {
    startDevices();
    HostTestCapture capture;
    // The number in lParam is no packet's handle, so the read fails. The motion must stay 0 and
    // the error be logged once.
    post(host::WM_INPUT, host::RIM_INPUT, 987654);
    EXPECT_EQ(capture.errors("Raw input could not be read"), 1);
    EXPECT_EQ(devices().mouseMotion.x, 0.0f);
}

TEST_F(InputDeviceManagerTest, ACapturedKeyboardConsumesKeysWithoutChangingThem) {
    startDevices();
    input->textEntryFocused = true;
    post(host::WM_KEYDOWN, 'Q', keyBits(0x10, true));
    // If the press stayed in the list, Q would arrive late, once the text entry lets go of the
    // keyboard.
    ASSERT_TRUE(devices().update(false));
    EXPECT_FALSE(input->isKeyHeld(113));
    EXPECT_TRUE(devices().keyEvents.empty()) << "the events are consumed all the same";
}

TEST_F(InputDeviceManagerTest, WhileInactiveNothingIsTransferredOrCleared) {
    startDevices();
    deactivateInputDevices();
    post(host::WM_KEYDOWN, 'E', keyBits(0x12, true));
    rawMouse(3, 3);
    ASSERT_TRUE(devices().update(false));
    EXPECT_FALSE(input->isKeyHeld(101));
    EXPECT_EQ(devices().keyEvents.size(), 1u);
    // Activation drops any motion from the time without focus but leaves the key events, so the E
    // pressed while inactive gets through on the next update.
    activateInputDevices();
    EXPECT_EQ(devices().mouseMotion.x, 0.0f) << "gaining focus clears only motion and scroll";
    EXPECT_EQ(devices().keyEvents.size(), 1u);
    ASSERT_TRUE(devices().update(false));
    EXPECT_TRUE(input->isKeyHeld(101));
}

TEST_F(InputDeviceManagerTest, LosingFocusReleasesHeldKeysAndButtons) {
    startDevices();
    post(host::WM_KEYDOWN, 'D', keyBits(0x20, true));
    ASSERT_TRUE(devices().update(false));
    // The button is set on the input manager directly and not through the devices, so its release
    // shows that losing focus resets the input manager's own state.
    input->setKeyState(kMouseButtonKeyBase + 6, true);
    input->setMouseDelta({4, 4});
    ASSERT_TRUE(input->isKeyHeld(100));
    deactivateInputDevices();
    EXPECT_FALSE(input->isKeyHeld(100));
    EXPECT_FALSE(input->isKeyHeld(kMouseButtonKeyBase + 6));
    EXPECT_EQ(input->mouseDelta.x, 0.0f);
    post(host::WM_KEYUP, 'D', keyBits(0x20, false));
    activateInputDevices();
    ASSERT_TRUE(devices().update(false));
    EXPECT_FALSE(input->isKeyHeld(100)) << "the late release changes nothing";
}

TEST_F(InputDeviceManagerTest, SkippingTheTransferDropsWhatWasCollected) {
    startDevices();
    post(host::WM_KEYDOWN, 'R', keyBits(0x13, true));
    // Passing true skips the transfer. Unlike the inactive state, which keeps key events for
    // later, skipping discards them, so R does not arrive afterwards.
    updateInputDevices(true);
    EXPECT_FALSE(input->isKeyHeld(114));
    EXPECT_TRUE(devices().keyEvents.empty());
    resetAllInput();
    EXPECT_FALSE(input->isAnyKeyHeld());
}

TEST_F(InputDeviceManagerTest, TheCursorPositionIsPolledIntoTheMousePosition) {
    startDevices();
    // The screen position becomes one inside the window, with y counted from the bottom: x is 120
    // - 100 = 20, and the last row, 199 from the top, gives 200 - 1 - 199 = 0.
    host::setCursorPos(kWindowX + 20, kWindowY + kWindowHeight - 1);
    ASSERT_TRUE(devices().update(false));
    EXPECT_EQ(input->mousePosition.x, 20.0f);
    EXPECT_EQ(input->mousePosition.y, 0.0f);
}

TEST_F(InputDeviceManagerTest, StartUpAndShutDownFollowTheObject) {
    EXPECT_FALSE(hasInputDeviceManager());
    input->setKeyState(kKeySpace, true);
    rebindInputWindow(window);
    EXPECT_FALSE(input->wasKeyPressed(kKeySpace)) << "rebinding without an object still ends the frame";
    initializeInputDevices(window);
    ASSERT_TRUE(hasInputDeviceManager());
    InputDeviceManager* first = getInputDeviceManager();
    initializeInputDevices(window);
    EXPECT_EQ(getInputDeviceManager(), first) << "a second start keeps the object";
    EXPECT_FALSE(devices().active) << "inactive until the window is focused";
    suppressMouseTrails(window, true);
    suppressMouseTrails(window, true);
    suppressMouseTrails(window, false);
    uint32_t trails = 99;
    ASSERT_TRUE(host::systemParametersInfo(host::SPI_GETMOUSETRAILS, 0, &trails, 0));
    EXPECT_EQ(trails, 0u) << "this system has no mouse trails to switch off";
    shutdownInputDevices();
    EXPECT_FALSE(hasInputDeviceManager());
    // No object exists any more; both calls must simply return, and getting to the end of the test
    // is the check.
    updateInputDevices(false);
    activateInputDevices();
}

TEST_F(InputDeviceManagerTest, AStartUpThatCannotRegisterRawInputLeavesNoObject) {
    HostTestCapture capture;
    // No window has this handle, so the registration of raw input fails and the manager is removed
    // again instead of being left half started for later calls.
    initializeInputDevices(window + 12345);
    EXPECT_FALSE(hasInputDeviceManager());
    EXPECT_EQ(capture.errors("Raw mouse input could not be registered"), 1);
    EXPECT_TRUE(capture.logged("could not be started"));
}

} // namespace vireo
