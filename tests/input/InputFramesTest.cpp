// Input frame by frame, from the window messages to what the game reads: each frame posts its messages
// to the window (key presses, auto-repeat, releases, mouse buttons, a drag, the wheel, the loss and return
// of the focus), runs one main-loop iteration's input and the frame's start, and checks, for the keys it
// names, held / down this frame / up this frame, the wheel delta, the text typed and the events queued.
#include "input/InputDeviceTestWorld.h"

#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

// A key as the game reads it during one frame.
struct InputFramesKeyLook {
    KeyCode code;
    bool held;
    bool down;
    bool up;
};

// The queued events of one frame, in a short form: "key 97", "char 97", "keyup 97", "down 0 x1",
// "up 0 x1", "drag 0", "move", "wheel -3".
std::string inputFramesDescribe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& event : events) {
        if (!out.empty()) {
            out += ", ";
        }
        switch (event.kind) {
        case kInputEventKeyDown:
            out += event.keyCode != 0 ? "key " + std::to_string(event.keyCode)
                                      : "char " + std::to_string(event.character);
            break;
        case kInputEventKeyUp:
            out += "keyup " + std::to_string(event.keyCode);
            break;
        case kInputEventMouseDown:
        case kInputEventMouseUp:
            out += std::string(event.kind == kInputEventMouseDown ? "down " : "up ") +
                   std::to_string(event.button) + " x" + std::to_string(event.clickCount);
            break;
        case kInputEventMouseDrag:
            out += "drag " + std::to_string(event.button);
            break;
        case kInputEventMouseMove:
            out += "move";
            break;
        case kInputEventScrollWheel:
            out += "wheel " + std::to_string(static_cast<int>(event.delta.y));
            break;
        default:
            out += "kind " + std::to_string(event.kind);
            break;
        }
    }
    return out;
}

} // namespace

class InputFramesTest : public InputDeviceTestWorld {
public:
    // The frames' actions call these.
    void key(uint32_t virtualKey, uint32_t scan, bool down) {
        post(host::WM_KEYDOWN + (down ? 0 : 1), virtualKey, keyBits(scan, down));
    }
    // An auto-repeated press: the key was down before.
    void repeat(uint32_t virtualKey, uint32_t scan) {
        uint32_t bits = 1u | (scan << 16) | host::kKeyPreviousBit;
        post(host::WM_KEYDOWN, virtualKey, static_cast<host::LParam>(static_cast<int32_t>(bits)));
    }
    void mouse(uint32_t message, host::WParam buttons, int32_t x, int32_t y) {
        post(message, buttons, host::makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
    void wheelNotch() {
        post(host::WM_MOUSEWHEEL, host::makeWParam(0, 120), 0);
        host::RawMouse packet{};
        packet.usButtonFlags = host::RI_MOUSE_WHEEL;
        packet.usButtonData = 120;
        ASSERT_TRUE(host::postRawMouseInput(packet));
        pump();
    }
};

TEST_F(InputFramesTest, MessagesBecomeKeyStatesAndEventsFrameByFrame) {
    constexpr KeyCode kA = 97;
    constexpr KeyCode kB = 98;
    constexpr KeyCode kSpace = 32;
    constexpr KeyCode kLeftButton = kMouseButtonKeyBase + 0;
    constexpr KeyCode kRightButton = kMouseButtonKeyBase + 1;
    struct Frame {
        const char* what;
        std::function<void(InputFramesTest&)> act;
        std::vector<InputFramesKeyLook> keys;
        float scrollY;
        const char* typed;
        const char* events;
    };
    const Frame frames[] = {
        {"A pressed",
         [](InputFramesTest& t) { t.key('A', 0x1E, true); },
         {{kA, true, true, false}},
         0,
         "a",
         "key 97, char 97"},
        // The repeat is a new key event and a new character, but no new press.
        {"A auto-repeats",
         [](InputFramesTest& t) { t.repeat('A', 0x1E); },
         {{kA, true, false, false}},
         0,
         "a",
         "key 97, char 97"},
        {"A held without messages", [](InputFramesTest&) {}, {{kA, true, false, false}}, 0, "", ""},
        {"A released",
         [](InputFramesTest& t) { t.key('A', 0x1E, false); },
         {{kA, false, false, true}},
         0,
         "",
         "keyup 97"},
        {"B pressed and released within the frame",
         [](InputFramesTest& t) {
             t.key('B', 0x30, true);
             t.key('B', 0x30, false);
         },
         {{kB, false, true, true}, {kA, false, false, false}},
         0,
         "b",
         "key 98, char 98, keyup 98"},
        {"nothing", [](InputFramesTest&) {}, {{kB, false, false, false}}, 0, "", ""},
        {"left button pressed",
         [](InputFramesTest& t) { t.mouse(host::WM_LBUTTONDOWN, host::MK_LBUTTON, 10, 20); },
         {{kLeftButton, true, true, false}},
         0,
         "",
         "down 0 x1"},
        {"dragged with the left button",
         [](InputFramesTest& t) { t.mouse(host::WM_MOUSEMOVE, host::MK_LBUTTON, 30, 40); },
         {{kLeftButton, true, false, false}},
         0,
         "",
         "drag 0"},
        {"left button released",
         [](InputFramesTest& t) { t.mouse(host::WM_LBUTTONUP, 0, 30, 40); },
         {{kLeftButton, false, false, true}},
         0,
         "",
         "up 0 x1"},
        {"one wheel notch",
         [](InputFramesTest& t) { t.wheelNotch(); },
         {{kLeftButton, false, false, false}},
         1,
         "",
         "wheel -3"},
        {"the wheel is still", [](InputFramesTest&) {}, {}, 0, "", ""},
        {"space and the right button pressed",
         [](InputFramesTest& t) {
             t.key(' ', 0x39, true);
             t.mouse(host::WM_RBUTTONDOWN, host::MK_RBUTTON, 30, 40);
         },
         {{kSpace, true, true, false}, {kRightButton, true, true, false}},
         0,
         " ",
         "key 32, char 32, down 1 x1"},
        // Losing the focus releases what is held at once; the releases are seen this frame.
        {"the focus is lost",
         [](InputFramesTest&) { deactivateInputDevices(); },
         {{kSpace, false, false, true}, {kRightButton, false, false, true}},
         0,
         "",
         ""},
        // Without the focus the key messages wait and change nothing; the button's release finds it up.
        {"space and the right button released without the focus",
         [](InputFramesTest& t) {
             t.key(' ', 0x39, false);
             t.mouse(host::WM_RBUTTONUP, 0, 30, 40);
         },
         {{kSpace, false, false, false}, {kRightButton, false, false, false}},
         0,
         "",
         "keyup 32, up 1 x1"},
        {"the focus is back and A pressed",
         [](InputFramesTest& t) {
             activateInputDevices();
             t.key('A', 0x1E, true);
         },
         {{kA, true, true, false}, {kSpace, false, false, false}},
         0,
         "a",
         "key 97, char 97"},
    };

    startDevices();
    endFrame();
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        g_inputDeviceTestEvents.clear();
        frame.act(*this);
        updateInputDevices(false);
        beginFrame();
        for (const InputFramesKeyLook& look : frame.keys) {
            EXPECT_EQ(input->isKeyHeld(look.code), look.held) << "held " << look.code;
            EXPECT_EQ(input->wasKeyPressed(look.code), look.down) << "down " << look.code;
            EXPECT_EQ(input->wasKeyReleased(look.code), look.up) << "up " << look.code;
        }
        EXPECT_EQ(input->scrollDelta.y, frame.scrollY);
        EXPECT_EQ(std::string(input->typedText.c_str()), frame.typed);
        EXPECT_EQ(inputFramesDescribe(g_inputDeviceTestEvents), frame.events);
        endFrame();
    }
}

} // namespace vireo
