// Window messages become key states, the pointer position, typed text and input events.
#include "input/InputDeviceTestWorld.h"

#include "math/Rounding.h"

#include <limits>
#include <string>

namespace vireo {

// Tests follow two routes: they post a message through the fixture and look at `input` and
// `g_inputDeviceTestEvents`, or they call `handleInputWindowMessage` or `makeInputEvent` directly
// to check one stage alone.
class WindowMessageInputTest : public InputDeviceTestWorld {
protected:
    // Built from pointer and size, so a NUL among the typed characters would not cut the
    // comparison short.
    std::string typed() const { return std::string(input->typedText.c_str(), input->typedText.size()); }
    // A mouse message at a client point.
    void mouse(uint32_t message, int32_t x, int32_t y, host::WParam keys = 0) {
        // The casts wrap a negative coordinate modulo 2^32, which keeps its low 16 bits. `keys`
        // becomes the wParam: button flags in the low word and, for the extra-button messages, the
        // button number in the high word.
        post(message, keys, host::makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
};

struct WindowMessageKeyCodeCase {
    int32_t virtualKey;
    KeyCode code;
};

TEST_F(WindowMessageInputTest, TheKeyCodeTableMapsVirtualKeysToKeyCodes) {
    // Letters give lower-case codes ('A' gives 97). The mapping is not one-to-one: 0xC0 and 0xDF
    // both give 96. 0x70 to 0x7E span 282 to 296, and 0x7F just past them has no code. Plain shift
    // (0x10) and alt (0x12) give 0, although plain control (0x11) gives 306. The last two rows, -1
    // and 256, lie just outside the one-byte range on either side and must give 0 too.
    const WindowMessageKeyCodeCase cases[] = {
        {0x08, 8},   {0x0D, 13},  {0x11, 306}, {0x14, 301}, {0x21, 280}, {0x25, 276}, {0x26, 273},
        {0x2C, 317}, {0x2E, 127}, {'0', 48},   {'9', 57},   {'A', 97},   {'Z', 122},  {0x5B, 310},
        {0x5C, 309}, {0x5D, 319}, {0x60, 256}, {0x69, 265}, {0x6A, 268}, {0x6B, 270}, {0x6D, 269},
        {0x6E, 266}, {0x6F, 267}, {0x70, 282}, {0x7E, 296}, {0x7F, 0},   {0x90, 300}, {0x91, 302},
        {0xA0, 304}, {0xA1, 303}, {0xA3, 305}, {0xA5, 307}, {0xBA, 59},  {0xBF, 47},  {0xC0, 96},
        {0xDE, 39},  {0xDF, 96},  {0xE2, 92},  {0x10, 0},   {0x12, 0},   {0x6C, 0},   {-1, 0},
        {256, 0},
    };
    for (const WindowMessageKeyCodeCase& c : cases) {
        EXPECT_EQ(keyCodeFromVirtualKey(c.virtualKey), c.code) << "virtual key " << c.virtualKey;
    }
}

TEST_F(WindowMessageInputTest, ADoubleClickGivesDownUpDownWithClickCountTwoUp) {
    // Puts the pointer at x = 10, while the clicks below say 11, so the position check at the end
    // can tell which of the two an event carries.
    mouse(host::WM_MOUSEMOVE, 10, 20);
    // Drops the move's own event, so that index 0 is the first press.
    g_inputDeviceTestEvents.clear();
    mouse(host::WM_LBUTTONDOWN, 11, 20, host::MK_LBUTTON);
    EXPECT_TRUE(input->isKeyHeld(kMouseButtonKeyBase));
    mouse(host::WM_LBUTTONUP, 11, 20);
    // Windows sends the double-click message in place of the second button-down, so it has to
    // press the button again; otherwise the button would read as released during the second click.
    mouse(host::WM_LBUTTONDBLCLK, 11, 20, host::MK_LBUTTON);
    EXPECT_TRUE(input->isKeyHeld(kMouseButtonKeyBase));
    mouse(host::WM_LBUTTONUP, 11, 20);
    EXPECT_FALSE(input->isKeyHeld(kMouseButtonKeyBase));
    ASSERT_EQ(g_inputDeviceTestEvents.size(), 4u);
    const int32_t kinds[] = {kInputEventMouseDown, kInputEventMouseUp, kInputEventMouseDown,
                             kInputEventMouseUp};
    // Only the second press carries the count 2; the release that follows it is back to 1.
    const int32_t clicks[] = {1, 1, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_inputDeviceTestEvents[i].kind, kinds[i]) << i;
        EXPECT_EQ(g_inputDeviceTestEvents[i].clickCount, clicks[i]) << i;
        EXPECT_EQ(g_inputDeviceTestEvents[i].button, 0) << i;
        EXPECT_EQ(g_inputDeviceTestEvents[i].pressure, 1.0f) << i;
    }
    EXPECT_EQ(g_inputDeviceTestEvents[0].position.x, 10.0f)
        << "button messages carry the last move's position";
    // No motion is reported either, although the message's x is one more than the last move's.
    EXPECT_EQ(g_inputDeviceTestEvents[0].delta.x, 0.0f);
}

TEST_F(WindowMessageInputTest, MouseMovesSetThePositionAndDragsNameTheirButtons) {
    // Client rows count down from the top while `mousePosition.y` counts up from the bottom, so
    // the last row is 0.
    mouse(host::WM_MOUSEMOVE, 0, kWindowHeight - 1);
    EXPECT_EQ(input->mousePosition.x, 0.0f);
    EXPECT_EQ(input->mousePosition.y, 0.0f) << "the bottom-left pixel of the game view";
    mouse(host::WM_MOUSEMOVE, 5, 7);
    ASSERT_FALSE(g_inputDeviceTestEvents.empty());
    // This refers to an element of the event list, so it is read only before the next message,
    // which may add to that list.
    const InputEvent& move = g_inputDeviceTestEvents.back();
    EXPECT_EQ(move.kind, kInputEventMouseMove);
    EXPECT_EQ(move.position.x, 5.0f);
    EXPECT_EQ(move.position.y, 8.0f) << "events count rows from the top, plus one";
    size_t before = g_inputDeviceTestEvents.size();
    mouse(host::WM_MOUSEMOVE, 5, 7);
    EXPECT_EQ(g_inputDeviceTestEvents.size(), before) << "no motion, no event";
    // The pointer also moves one pixel, since a move to the same point would give no event. The
    // expected numbers agree with adding up the held buttons as left 0, right 1 and middle 2:
    // right and middle give 3 here, left and middle give 2 below. A drag's button can therefore
    // stand for a pair.
    mouse(host::WM_MOUSEMOVE, 6, 7, host::MK_RBUTTON | host::MK_MBUTTON);
    EXPECT_EQ(g_inputDeviceTestEvents.back().kind, kInputEventMouseDrag);
    EXPECT_EQ(g_inputDeviceTestEvents.back().button, 3);
    mouse(host::WM_MOUSEMOVE, 7, 7, host::MK_LBUTTON | host::MK_MBUTTON);
    EXPECT_EQ(g_inputDeviceTestEvents.back().button, 2);
}

TEST_F(WindowMessageInputTest, TheGameViewsOffsetAndScaleApplyToThePointer) {
    // Offset (10, 20), scale 0.5 and a view 100 pixels high. The client point (30, 40) becomes
    // ((30 - 10) * 0.5, (40 - 20) * 0.5) = (10, 10) from the top, and y is then turned over: 100 -
    // 1 - 10 = 89.
    g_inputDeviceTestView = GameViewPlacement{10, 20, 0.5f, 0.5f, 100};
    mouse(host::WM_MOUSEMOVE, 30, 40);
    EXPECT_EQ(input->mousePosition.x, 10.0f);
    EXPECT_EQ(input->mousePosition.y, 89.0f);
    Vector2 game{0, 0};
    // Takes a screen point, so the window's origin comes off first: client x 11 gives (11 - 10) *
    // 0.5 = 0.5, which rounds to 1.
    EXPECT_TRUE(screenPointToGamePixels(window, kWindowX + 11, kWindowY + 20, &game));
    EXPECT_EQ(game.x, 1.0f) << "halves round up";
    EXPECT_FALSE(screenPointToGamePixels(window + 999, 0, 0, &game)) << "a window that does not exist";
}

// Rounding to game pixels: halves go up, left of or above the game view the values go down to the next
// lower whole number (never toward zero), whole values stay whole at any size, and what cannot be an
// integer clamps (NaN gives 0).
TEST(WindowMessageRounding, RoundAndFloorAreTrueFloorsThatClampToTheIntegerRange) {
    struct Case {
        float value;
        int32_t floor;
        int32_t round;
    };
    // 0.49999997f is the float just below one half: adding 0.5f to it in float arithmetic gives
    // exactly 1, so a plain floor(value + 0.5f) would round it to 1 instead of 0. -1e-30f
    // separates a true floor (-1) from truncation (0). 3e9 and -3e9 lie beyond the 32-bit range,
    // where a bare cast to int has no defined result, so the clamp must come before the
    // conversion.
    const Case cases[] = {
        {0.0f, 0, 0},
        {0.5f, 0, 1},
        {0.49999997f, 0, 0},
        {1.4f, 1, 1},
        {-0.5f, -1, 0},
        {-0.50001f, -1, -1},
        {-1.5f, -2, -1},
        {-1e-30f, -1, 0},
        {-3.0f, -3, -3},
        {-1000000.0f, -1000000, -1000000},
        {16777216.0f, 16777216, 16777216},
        {3e9f, INT32_MAX, INT32_MAX},
        {-3e9f, INT32_MIN, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX, INT32_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floorToInt(c.value), c.floor) << c.value;
        EXPECT_EQ(roundToInt(c.value), c.round) << c.value;
    }
}

TEST_F(WindowMessageInputTest, APointLeftOfTheGameViewRoundsDownToNegativePixels) {
    // No offset and full scale vertically, so only x is under test. Rounding halves away from zero
    // would give -2 for both points below.
    g_inputDeviceTestView = GameViewPlacement{10, 0, 0.5f, 1.0f, 100};
    Vector2 game{0, 0};
    ASSERT_TRUE(screenPointToGamePixels(window, kWindowX + 7, kWindowY, &game));
    EXPECT_EQ(game.x, -1.0f) << "(7 - 10) * 0.5 = -1.5 rounds to -1";
    ASSERT_TRUE(screenPointToGamePixels(window, kWindowX + 6, kWindowY, &game));
    EXPECT_EQ(game.x, -2.0f) << "(6 - 10) * 0.5 = -2 stays -2";
}

TEST_F(WindowMessageInputTest, TheWheelIsMarkedHandledAndScrollsByThreePerNotch) {
    bool handled = false;
    // The horizontal wheel goes first because both calls share one flag: after the vertical wheel
    // has set it, an untouched flag would no longer show.
    handleInputWindowMessage(window, host::WM_MOUSEHWHEEL, host::makeWParam(0, 120), 0, &handled);
    EXPECT_FALSE(handled);
    handleInputWindowMessage(window, host::WM_MOUSEWHEEL, host::makeWParam(0, 120), 0, &handled);
    EXPECT_TRUE(handled);
    InputEvent event;
    makeInputEvent(event, host::WM_MOUSEWHEEL, host::makeWParam(0, 120), 0, window);
    EXPECT_EQ(event.kind, kInputEventScrollWheel);
    // One notch is 120, so 120 / 120 * 3 = 3, with the sign turned for the vertical wheel.
    EXPECT_EQ(event.delta.y, -3.0f);
    // The cast leaves 0xFF10 in the low 16 bits, which reads back as -240 when taken as signed.
    // Two notches give -6: the horizontal wheel keeps its sign.
    makeInputEvent(event, host::WM_MOUSEHWHEEL, host::makeWParam(0, static_cast<uint32_t>(-240)), 0, window);
    EXPECT_EQ(event.delta.x, -6.0f);
    EXPECT_EQ(event.clickCount, 0);
}

// Typed text and event are listed apart because two functions make them,
// `handleInputWindowMessage` and `makeInputEvent`, and a unit may reach one and not the other.
struct WindowMessageCharCase {
    uint16_t unit;
    const char* typed;       // what reaches the input string
    int32_t kind;            // the event's kind
    uint16_t eventCharacter; // the event's character
};

TEST_F(WindowMessageInputTest, CharactersReachTheInputStringAndTheEventsByTheirOwnRules) {
    // In the last row one UTF-16 unit above ASCII is typed as two UTF-8 bytes, while the event
    // keeps the unit itself.
    const WindowMessageCharCase cases[] = {
        {'a', "a", kInputEventKeyDown, 'a'},
        {9, "", kInputEventKeyDown, 9},          // tab: an event, not typed text
        {8, "\b", kInputEventIgnore, 8},         // backspace: typed text, no event
        {0x7F, "\x7f", kInputEventIgnore, 0x7F}, // delete: typed text, no event
        {13, "\r", kInputEventKeyDown, 10},      // return: 13 typed, 10 in the event
        {0x1B, "", kInputEventIgnore, 0x1B},     // escape: neither
        {0xE9, "\xC3\xA9", kInputEventKeyDown, 0xE9},
    };
    for (const WindowMessageCharCase& c : cases) {
        // Empties the typed text, so each row sees only its own character.
        input->endFrame();
        handleInputWindowMessage(window, host::WM_CHAR, c.unit, 1, nullptr);
        EXPECT_EQ(typed(), c.typed) << "unit " << c.unit;
        InputEvent event;
        makeInputEvent(event, host::WM_CHAR, c.unit, 1, window);
        EXPECT_EQ(event.kind, c.kind) << "unit " << c.unit;
        EXPECT_EQ(event.character, c.eventCharacter) << "unit " << c.unit;
        EXPECT_EQ(event.pressure, 0.0f);
    }
    InputEvent released;
    // Bit 31 of a key message's lParam marks a key going up. Going through `int32_t` extends that
    // sign bit when LParam is wider than 32 bits. The same 'a' without the bit was a key-down in
    // the first row.
    makeInputEvent(released, host::WM_CHAR, 'a', static_cast<host::LParam>(static_cast<int32_t>(0x80000001u)),
                   window);
    EXPECT_EQ(released.kind, kInputEventIgnore) << "a character of a key being released";
}

TEST_F(WindowMessageInputTest, ACharacterOutsideTheBasicPlaneIsTypedWhole) {
    handleInputWindowMessage(window, host::WM_CHAR, 0xD83D, 1, nullptr);
    EXPECT_EQ(typed(), "") << "the leading surrogate waits for its partner";
    // The pair joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, typed as four UTF-8 bytes.
    handleInputWindowMessage(window, host::WM_CHAR, 0xDE00, 1, nullptr);
    EXPECT_EQ(typed(), "\xF0\x9F\x98\x80");
    input->endFrame();
    handleInputWindowMessage(window, host::WM_CHAR, 0xD83D, 1, nullptr);
    // The 'x' ends the wait of the leading surrogate, which is replaced before 'x' is typed; the
    // trailing one then arrives with no partner and is replaced as well.
    handleInputWindowMessage(window, host::WM_CHAR, 'x', 1, nullptr);
    handleInputWindowMessage(window, host::WM_CHAR, 0xDE00, 1, nullptr);
    EXPECT_EQ(typed(), "\xEF\xBF\xBDx\xEF\xBF\xBD") << "unpaired surrogates become U+FFFD";
}

TEST_F(WindowMessageInputTest, KeyEventsTellControlAndAltApartAndMarkFunctionKeys) {
    InputEvent event;
    makeInputEvent(event, host::WM_KEYDOWN, host::VK_SHIFT, keyBits(0x2A, true), window);
    EXPECT_EQ(event.kind, kInputEventIgnore) << "shift has no key code here";
    // Both control keys send the same virtual key; the extended bit, the third argument here,
    // picks the right one.
    makeInputEvent(event, host::WM_KEYDOWN, host::VK_CONTROL, keyBits(0x1D, true, true), window);
    EXPECT_EQ(event.keyCode, kKeyRightControl);
    makeInputEvent(event, host::WM_KEYUP, host::VK_CONTROL, keyBits(0x1D, false), window);
    EXPECT_EQ(event.kind, kInputEventKeyUp);
    EXPECT_EQ(event.keyCode, kKeyLeftControl);
    // The key table gives 0 for plain alt, yet the event names the left key, so the message's own
    // bits must be consulted as well.
    makeInputEvent(event, host::WM_SYSKEYDOWN, host::VK_MENU, keyBits(0x38, true, false, true), window);
    EXPECT_EQ(event.keyCode, kKeyLeftAlt);
    makeInputEvent(event, host::WM_KEYDOWN, host::VK_F1, keyBits(0x3B, true), window);
    EXPECT_EQ(event.keyCode, kKeyF1);
    EXPECT_NE(event.modifiers & kInputModifierFunctionKey, 0);
    makeInputEvent(event, host::WM_KEYDOWN, host::VK_LEFT, keyBits(0x4B, true, true), window);
    EXPECT_NE(event.modifiers & kInputModifierFunctionKey, 0);
    // From here the contrast: a punctuation key and a letter leave the flag clear, while backspace
    // sets it just as F1 and the arrow do.
    makeInputEvent(event, host::WM_KEYDOWN, host::VK_OEM_1, keyBits(0x27, true), window);
    EXPECT_EQ(event.modifiers & kInputModifierFunctionKey, 0);
    makeInputEvent(event, host::WM_KEYDOWN, host::VK_BACK, keyBits(0x0E, true), window);
    EXPECT_NE(event.modifiers & kInputModifierFunctionKey, 0);
    makeInputEvent(event, host::WM_KEYDOWN, 'A', keyBits(0x1E, true), window);
    EXPECT_EQ(event.keyCode, 97);
    EXPECT_EQ(event.modifiers, 0);
}

TEST_F(WindowMessageInputTest, ModifierBitsFollowTheKeysHeld) {
    post(host::WM_KEYDOWN, host::VK_SHIFT, keyBits(0x2A, true));
    post(host::WM_KEYDOWN, host::VK_CONTROL, keyBits(0x1D, true));
    g_inputDeviceTestEvents.clear();
    // Nothing in this message's own bits tells of shift or control; the modifiers come from the
    // two keys still down.
    post(host::WM_KEYDOWN, 'B', keyBits(0x30, true));
    ASSERT_FALSE(g_inputDeviceTestEvents.empty());
    EXPECT_EQ(g_inputDeviceTestEvents.front().modifiers, kInputModifierShift | kInputModifierControl);
    InputEvent ignored;
    // Shift and control are still held here, so a zero shows that the modifiers were not read at
    // all.
    makeInputEvent(ignored, host::WM_PAINT, 0, 0, window);
    EXPECT_EQ(ignored.kind, kInputEventIgnore);
    EXPECT_EQ(ignored.modifiers, 0) << "ignored events read no modifiers";
}

TEST_F(WindowMessageInputTest, TheCaptureIsCountedAndForgottenWhenTakenAway) {
    mouse(host::WM_LBUTTONDOWN, 1, 1);
    mouse(host::WM_RBUTTONDOWN, 1, 1);
    EXPECT_EQ(getMouseCaptureCount(), 2);
    EXPECT_EQ(host::getCapture(), window);
    mouse(host::WM_RBUTTONUP, 1, 1);
    EXPECT_EQ(host::getCapture(), window) << "one button is still held";
    // Only the notice is posted; the host still has the window as its capture. That lets the next
    // check notice a release that should not happen.
    post(host::WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(getMouseCaptureCount(), 0);
    EXPECT_EQ(getCapturedWindow(), 0u);
    // The count is already zero, so the release must not go below it or free the host's capture,
    // but it must still let the button's key go.
    mouse(host::WM_LBUTTONUP, 1, 1);
    EXPECT_EQ(host::getCapture(), window) << "a release after the capture was taken releases nothing";
    EXPECT_FALSE(input->isKeyHeld(kMouseButtonKeyBase));
    // Ends the host's real capture and works off the resulting messages before the extra buttons
    // are tried.
    host::releaseCapture();
    pump();
    mouse(host::WM_XBUTTONDOWN, 1, 1, host::makeWParam(0, host::XBUTTON2));
    EXPECT_TRUE(input->isKeyHeld(kMouseButtonKeyBase + 4));
    mouse(host::WM_XBUTTONUP, 1, 1, host::makeWParam(0, host::XBUTTON2));
    EXPECT_FALSE(input->isKeyHeld(kMouseButtonKeyBase + 4));
    EXPECT_EQ(host::getCapture(), 0u);
    // The valid extra buttons are 1 and 2, so 3 must be ignored and take no capture.
    mouse(host::WM_XBUTTONDOWN, 1, 1, host::makeWParam(0, 3));
    EXPECT_EQ(getMouseCaptureCount(), 0) << "an unknown extra button";
}

TEST_F(WindowMessageInputTest, MessagesForTheDeviceManagerAreDroppedWithoutIt) {
    // The rest means something only without a manager, so the test stops here if one exists.
    ASSERT_FALSE(hasInputDeviceManager());
    post(host::WM_KEYDOWN, 'A', keyBits(0x1E, true));
    post(host::WM_INPUT, host::RIM_INPUT, 12345);
    host::DevBroadcastDeviceInterface broadcast{};
    broadcast.dbcc_devicetype = host::DBT_DEVTYP_DEVICEINTERFACE;
    broadcast.dbcc_size = sizeof(broadcast);
    broadcast.dbcc_classguid = host::getHidGuid();
    // Sent rather than posted: lParam points at a local, which has to be alive while the message
    // is handled.
    host::sendMessage(window, host::WM_DEVICECHANGE, host::DBT_DEVICEARRIVAL,
                      reinterpret_cast<host::LParam>(&broadcast));
    EXPECT_FALSE(input->isKeyHeld(97));
}

TEST_F(WindowMessageInputTest, DispatchedEventsOwnNoTextAndIgnoredOnesAreDropped) {
    dispatchInputEvent(window, host::WM_KEYDOWN, 'C', keyBits(0x2E, true));
    // An extra button makes no input event, so only the key press is in the list.
    dispatchInputEvent(window, host::WM_XBUTTONDOWN, host::makeWParam(0, 1), 0);
    ASSERT_EQ(g_inputDeviceTestEvents.size(), 1u);
    EXPECT_EQ(g_inputDeviceTestEvents[0].keyCode, 99);
    EXPECT_EQ(g_inputDeviceTestEvents[0].commandText, nullptr);
    setInputShellServices(nullptr);
    dispatchInputEvent(window, host::WM_KEYDOWN, 'C', keyBits(0x2E, true)); // no queue: nothing happens
    EXPECT_EQ(g_inputDeviceTestEvents.size(), 1u);
}

} // namespace vireo
